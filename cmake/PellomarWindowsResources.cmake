# The Windows resources of a program: resources/pellomar.rc (icon, manifest, VERSIONINFO) with
# a version_info.h of its own, so each program says its own file name and description while
# the version comes from the project's.
#   pellomar_windows_resources(TARGET "Description shown in Explorer")
set(PELLOMAR_COPYRIGHT "Copyright (C) 2025 Pellomar")

function(pellomar_windows_resources target description)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources")
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    file(CONFIGURE OUTPUT "${folder}/version_info.h" CONTENT [[
#define PELLOMAR_VERSION_MAJOR @PROJECT_VERSION_MAJOR@
#define PELLOMAR_VERSION_MINOR @PROJECT_VERSION_MINOR@
#define PELLOMAR_VERSION_PATCH @PROJECT_VERSION_PATCH@
#define PELLOMAR_VERSION_TEXT "@PROJECT_VERSION@"
#define PELLOMAR_FILE_DESCRIPTION "@description@"
#define PELLOMAR_FILE_NAME "@output_name@.exe"
#define PELLOMAR_COPYRIGHT "@PELLOMAR_COPYRIGHT@"
]] @ONLY)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/resources/pellomar.rc")
    # The icon and the manifest are found beside the script, version_info.h in the folder.
    target_include_directories(${target} PRIVATE "${folder}")
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/resources/pellomar.rc" APPEND PROPERTY
                 OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/pellomar.manifest"
                                "${folder}/version_info.h")
endfunction()
