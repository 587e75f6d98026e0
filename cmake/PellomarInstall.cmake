# Installation and packages.
# Linux: the program folder lib/pellomar holds the executable and README.txt (the program opens
# the README beside its real executable), bin/pellomar links to it, bin/pellomar-report is the
# console report, and the desktop entry and the icon theme make it a launcher of the desktop.
# CPack builds a .deb.
# Windows: one program folder with pellomar.exe, pellomar-report.exe, README.txt, the Qt
# libraries and plugins and the compiler's runtime (cmake/PellomarWindowsRuntime.cmake); CPack
# builds an NSIS installer.

set(PELLOMAR_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")
set(PELLOMAR_ICON_SIZES 16 24 32 48 64 128 256)

if(WIN32)
    install(TARGETS pellomar pellomar-report RUNTIME DESTINATION .)
    install(FILES "${PELLOMAR_RESOURCES_DIR}/README.txt" DESTINATION .)
    pellomar_install_windows_runtime(.)
    # A stripped install (cpack, cmake --install --strip) strips the copied libraries too:
    # install(FILES) leaves them as built, symbol tables and all, a third of the installer.
    install(CODE "set(pellomar_strip \"${CMAKE_STRIP}\")")
    install(CODE [[
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
                if(file MATCHES "\\.dll$")
                    execute_process(COMMAND "${pellomar_strip}" --strip-unneeded "${file}"
                                    COMMAND_ERROR_IS_FATAL ANY)
                endif()
            endforeach()
        endif()
    ]])
else()
    # Only system libraries are linked: no run path in the installed executable.
    set_property(TARGET pellomar PROPERTY INSTALL_RPATH "")
    install(TARGETS pellomar RUNTIME DESTINATION lib/pellomar)
    install(FILES "${PELLOMAR_RESOURCES_DIR}/README.txt" DESTINATION lib/pellomar)
    set_property(TARGET pellomar-report PROPERTY INSTALL_RPATH "")
    install(TARGETS pellomar-report RUNTIME DESTINATION bin)

    # A relative link, so the tree works wherever it is unpacked (DESTDIR, a package root).
    set(PELLOMAR_LINK "${CMAKE_CURRENT_BINARY_DIR}/install-link/pellomar")
    file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/install-link")
    file(CREATE_LINK ../lib/pellomar/pellomar "${PELLOMAR_LINK}" SYMBOLIC)
    install(FILES "${PELLOMAR_LINK}" DESTINATION bin)

    install(FILES "${PELLOMAR_RESOURCES_DIR}/pellomar.desktop" DESTINATION share/applications)
    foreach(size IN LISTS PELLOMAR_ICON_SIZES)
        install(FILES "${PELLOMAR_RESOURCES_DIR}/icons/pellomar-${size}.png"
                DESTINATION share/icons/hicolor/${size}x${size}/apps
                RENAME pellomar.png)
    endforeach()
endif()

set(CPACK_PACKAGE_NAME pellomar)
set(CPACK_PACKAGE_VENDOR "Pellomar")
set(CPACK_PACKAGE_CONTACT "Pellomar maintainers <maintainers@pellomar.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local desktop time tracker")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Pellomar tracks the time spent on projects, tasks and activities. Type a"
    "log name, press START, later STOP: each session becomes one line of a"
    "plain UTF-8 text file named after the log, whose last line holds the"
    "log's total. A running session is saved every minute and can be recovered"
    "after a crash. Everything stays on the computer: no account, no server.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Pellomar")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR NSIS)
    set(CPACK_NSIS_PACKAGE_NAME "Pellomar")
    set(CPACK_NSIS_DISPLAY_NAME "Pellomar")
    set(CPACK_NSIS_MUI_ICON "${PELLOMAR_RESOURCES_DIR}/icon.ico")
    set(CPACK_NSIS_MUI_UNIICON "${PELLOMAR_RESOURCES_DIR}/icon.ico")
    # The installer's own script (64-bit, per machine, Start menu entry, uninstaller).
    list(PREPEND CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/cmake/nsis")
    # Carried inside the installer and the uninstaller, never installed (src/installer).
    set(CPACK_PELLOMAR_CLOSE_RUNNING "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/close_running.exe")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Calibri's metric twin and the colour emoji the windows are drawn with; xdg-open, without
    # which opening a log file, the log folder or the readme does nothing at all.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-crosextra-carlito, fonts-noto-color-emoji, xdg-utils")
endif()

include(CPack)
