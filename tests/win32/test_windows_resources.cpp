// What Windows reads from pellomar.exe before any code runs: the application manifest (long
// paths, per-monitor DPI awareness, the supported systems, the common controls) and the
// version Explorer's properties show, which must be the project's own.
#include <QString>
#include <QTest>
#include <QXmlStreamReader>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// The build passes the path of the program as a string literal. It is kept as a QString because
// its UTF-16 form, ending in a null, can go straight to the wide Windows calls.
const QString PROGRAM = QStringLiteral(PELLOMAR_EXECUTABLE);

// Maps the program as data, so none of its code runs, and copies the manifest out. An empty result
// stands for both a file that cannot be loaded and one without the resource.
QByteArray manifest_of(const QString& program) {
    const HMODULE module =
        LoadLibraryExW(reinterpret_cast<const wchar_t*>(program.utf16()), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    QByteArray text;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        // LockResource gives a pointer into the mapped module, valid only until FreeLibrary, so
        // the bytes are copied into the QByteArray here. They have no closing null, hence the
        // explicit size.
        if (HGLOBAL loaded = LoadResource(module, found))
            text = QByteArray(static_cast<const char*>(LockResource(loaded)),
                              int(SizeofResource(module, found)));
    }
    FreeLibrary(module);
    return text;
}

// Every element of that local name, as "text" or, with an attribute named, its value.
QStringList values_in(const QByteArray& manifest, const QString& element,
                      const QString& attribute) {
    QStringList values;
    QXmlStreamReader xml(manifest);
    // atEnd() is also true after a parse error, so a malformed manifest ends the loop with the
    // values found up to there.
    while (!xml.atEnd()) {
        // name() leaves out the namespace prefix, so an element matches whichever prefix the
        // manifest gives it. An element that lacks the attribute adds an empty string.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
            values.append(attribute.isEmpty() ? xml.readElementText()
                                              : xml.attributes().value(attribute).toString());
    }
    return values;
}

// Looks in one string table only, 040904b0 (US English, Unicode). A key that is missing, or stored
// under another language, gives a null string and so fails the comparison.
QString version_string(const QByteArray& block, const QString& key) {
    const std::wstring path = L"\\StringFileInfo\\040904b0\\" + key.toStdWString();
    void* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.constData(), path.c_str(), &value, &size) || size == 0)
        return {};
    // For strings the size counts characters with the closing null: "pellomar.exe" has 12 and
    // reports 13, so one is taken off. The pointer leads into block, and the text is copied from
    // it.
    return QString::fromWCharArray(static_cast<const wchar_t*>(value), int(size) - 1);
}

} // namespace

// Both tests run once per row and read the finished pellomar.exe from disk, without starting it. A
// new setting or version string to check needs only a new row.
class WindowsResourcesTest : public QObject {
    Q_OBJECT

  private slots:
    // An empty attribute means the value is the element's own text. Otherwise it is the value of
    // that attribute.
    void the_manifest_holds_the_setting_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::newRow("paths past 260 characters") << "longPathAware"
                                                   << ""
                                                   << "true";
        QTest::newRow("per-monitor DPI awareness, version 2") << "dpiAwareness"
                                                              << ""
                                                              << "PerMonitorV2";
        QTest::newRow("Windows 10 and 11") << "supportedOS"
                                           << "Id"
                                           << "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}";
        QTest::newRow("the common controls, version 6") << "assemblyIdentity"
                                                        << "name"
                                                        << "Microsoft.Windows.Common-Controls";
        QTest::newRow("no elevation") << "requestedExecutionLevel"
                                      << "level"
                                      << "asInvoker";
    }
    void the_manifest_holds_the_setting() {
        QFETCH(QString, element);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        const QByteArray manifest = manifest_of(PROGRAM);
        QVERIFY2(!manifest.isEmpty(), "pellomar.exe has no manifest");
        // One match among the values is enough, as an element such as supportedOS or
        // assemblyIdentity may occur several times. On failure the whole manifest is printed.
        QVERIFY2(values_in(manifest, element, attribute).contains(value), manifest.constData());
    }

    void the_version_resource_says_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("product") << "ProductName"
                                 << "Pellomar";
        // Both versions are compared with the build's own macro, so a new release needs no change
        // here.
        QTest::newRow("product version from the build") << "ProductVersion" << PELLOMAR_VERSION;
        QTest::newRow("file version from the build") << "FileVersion" << PELLOMAR_VERSION;
        QTest::newRow("description") << "FileDescription"
                                     << "Pellomar time tracker";
        QTest::newRow("file name") << "OriginalFilename"
                                   << "pellomar.exe";
        QTest::newRow("copyright") << "LegalCopyright"
                                   << "Copyright (C) 2025 Pellomar";
    }
    void the_version_resource_says() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const auto* path = reinterpret_cast<const wchar_t*>(PROGRAM.utf16());
        // The size has to be asked first, to make the buffer for the next call. Zero means there
        // is nothing to read.
        const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
        QVERIFY2(size > 0, "pellomar.exe has no version resource");
        QByteArray block(int(size), '\0');
        QVERIFY(GetFileVersionInfoW(path, 0, size, block.data()));
        QCOMPARE(version_string(block, key), value);

        // The numbers Windows compares, the same version.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixed_size = 0;
        // The root block holds the binary version numbers, apart from the strings. The pointer
        // leads into block, so it is not freed and must not outlive it.
        QVERIFY(VerQueryValueW(block.constData(), L"\\", reinterpret_cast<void**>(&fixed),
                               &fixed_size));
        // Each 32-bit half packs two numbers: 0x00010002 and 0x00030000 give "1.2.3". The fourth
        // number is left out, so the build's version must have exactly three parts to match.
        const QString numbers = QStringLiteral("%1.%2.%3")
                                    .arg(HIWORD(fixed->dwProductVersionMS))
                                    .arg(LOWORD(fixed->dwProductVersionMS))
                                    .arg(HIWORD(fixed->dwProductVersionLS));
        QCOMPARE(numbers, QStringLiteral(PELLOMAR_VERSION));
    }
};

// No windows are needed for reading resources, so a QCoreApplication is enough and the test runs
// without a GUI.
QTEST_GUILESS_MAIN(WindowsResourcesTest)
#include "test_windows_resources.moc"
