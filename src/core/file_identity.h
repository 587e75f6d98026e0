// What the file system says about a file without reading it: enough to tell that a log is
// still the file that was read, so its figures can be reused.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

class QFile;

namespace pellomar {

// Device and inode (volume serial and file index on Windows) tell a replaced file; size and
// the modification and change times in nanoseconds tell one changed in place.
struct FileIdentity {
    quint64 device = 0;
    quint64 file = 0;
    qint64 size = 0;
    qint64 modified_ns = 0;
    qint64 changed_ns = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Of the regular file at path, through links; nullopt for anything else (missing, a folder,
// a pipe or device) or when the system cannot say.
std::optional<FileIdentity> file_identity(const QString& path);

// Of an open file: the one actually being read, whatever the path names meanwhile.
std::optional<FileIdentity> file_identity(const QFile& file);

// A folder held open while many of its files are asked about, so that the system walks the
// folder's path once instead of once per file. Where it cannot be held (or the path is empty),
// asks by full path.
class OpenFolder {
  public:
    explicit OpenFolder(const QString& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // As file_identity(path), for a path in this folder or anywhere else.
    std::optional<FileIdentity> identity(const QString& path) const;

  private:
    QString prefix_;
    int fd_ = -1;
};

struct IdentifiedFile {
    QString path;
    std::optional<FileIdentity> identity;
};

// The regular files (or links to them) of the folder whose names end with suffix exactly, each
// with its identity, from one question per entry. nullopt when the folder cannot be read so,
// or not on this system: the caller then lists it the ordinary way, errors and all.
std::optional<std::vector<IdentifiedFile>> regular_files_in(const QString& folder,
                                                            QLatin1String suffix);

// The system's time in nanoseconds since the epoch, the clock file times are taken from.
qint64 file_system_now_ns();

} // namespace pellomar
