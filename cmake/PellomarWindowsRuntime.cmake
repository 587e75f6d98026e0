# The libraries a Windows program folder holds beside pellomar.exe. A qtbase-only Qt has no
# windeployqt, so the list is kept here; the installer test proves it by running the installed
# program in a fresh Wine prefix that knows no other Qt.
#
# Windows looks for a program's DLLs in the program's own folder first, and Qt for its plugins
# in the program folder's platforms, styles and imageformats folders. The build tree gets the
# same layout in bin/ (the programs) and tests/bin/ (the tests, which write files beside
# themselves), with the test-only pieces (QtTest, the offscreen platform) added.

set(PELLOMAR_QT_LIBRARIES Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
set(PELLOMAR_TEST_QT_LIBRARIES Qt6::Test)
# folder=target pairs.
set(PELLOMAR_QT_PLUGINS
    platforms=Qt6::QWindowsIntegrationPlugin
    styles=Qt6::QWindowsVistaStylePlugin
    imageformats=Qt6::QICOPlugin)
set(PELLOMAR_TEST_QT_PLUGINS platforms=Qt6::QOffscreenIntegrationPlugin)

set(PELLOMAR_RUNTIME_LIBRARIES)
if(MINGW)
    # The compiler's own runtime, wherever this MinGW-w64 keeps it.
    foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "The MinGW runtime library ${dll} was not found")
        endif()
        list(APPEND PELLOMAR_RUNTIME_LIBRARIES "${path}")
    endforeach()
endif()

foreach(pair IN LISTS PELLOMAR_QT_PLUGINS PELLOMAR_TEST_QT_PLUGINS)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 1 target)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "This Qt has no ${target}")
    endif()
endforeach()

# Copies the runtime into a folder of the build tree, beside the programs or the tests there.
function(pellomar_windows_runtime_into folder)
    set(copies)
    foreach(library IN LISTS PELLOMAR_QT_LIBRARIES PELLOMAR_TEST_QT_LIBRARIES)
        list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different
             $<TARGET_FILE:${library}> ${folder})
    endforeach()
    foreach(path IN LISTS PELLOMAR_RUNTIME_LIBRARIES)
        list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${path} ${folder})
    endforeach()
    foreach(pair IN LISTS PELLOMAR_QT_PLUGINS PELLOMAR_TEST_QT_PLUGINS)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 subfolder)
        list(GET pair 1 target)
        list(APPEND copies
             COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${subfolder}
             COMMAND ${CMAKE_COMMAND} -E copy_if_different
                     $<TARGET_FILE:${target}> ${folder}/${subfolder})
    endforeach()
    string(MAKE_C_IDENTIFIER "${folder}" id)
    add_custom_target(pellomar_windows_runtime_${id} ALL
                      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder} ${copies} VERBATIM)
endfunction()

# The installation: the product's share of the list, nothing for the tests.
function(pellomar_install_windows_runtime destination)
    foreach(library IN LISTS PELLOMAR_QT_LIBRARIES)
        install(FILES $<TARGET_FILE:${library}> DESTINATION ${destination})
    endforeach()
    install(FILES ${PELLOMAR_RUNTIME_LIBRARIES} DESTINATION ${destination})
    foreach(pair IN LISTS PELLOMAR_QT_PLUGINS)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 folder)
        list(GET pair 1 target)
        install(FILES $<TARGET_FILE:${target}> DESTINATION ${destination}/${folder})
    endforeach()
    if(MSVC)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${destination})
        include(InstallRequiredSystemLibraries)
    endif()
endfunction()

# Cross-built tests run under Wine in a private prefix inside the build folder, made once by a
# fixture every test requires.
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
    set(PELLOMAR_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
    # The offscreen platform reads fonts from a folder of its own rather than from Windows:
    # the prefix's Fonts folder, which holds Carlito and the colour emoji.
    set(PELLOMAR_WINE_ENVIRONMENT "WINEPREFIX=${PELLOMAR_WINEPREFIX}" "WINEDEBUG=-all"
                                  "WINEDLLOVERRIDES=mscoree,mshtml="
                                  "QT_QPA_FONTDIR=C:/windows/Fonts")
    set(PELLOMAR_QTEST_LAUNCHER "${PROJECT_SOURCE_DIR}/scripts/windows/run-qtest.sh")
endif()

function(pellomar_add_wine_prefix_fixture)
    if(PELLOMAR_WINE_ENVIRONMENT)
        add_test(NAME wine_prefix COMMAND "${PROJECT_SOURCE_DIR}/scripts/windows/wine-prefix.sh"
                                          "${PELLOMAR_WINEPREFIX}")
        set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
    endif()
endfunction()

function(pellomar_run_under_wine test)
    if(PELLOMAR_WINE_ENVIRONMENT)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${PELLOMAR_WINE_ENVIRONMENT})
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
    endif()
endfunction()
