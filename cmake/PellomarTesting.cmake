# pellomar_add_test(NAME SOURCES ... LIBS ... [FAULT_SHIM] [LABEL unit|gui|fault|crash|package|desktop])
# FAULT_SHIM runs the test with the LD_PRELOAD fault library of tests/support (Linux only).
# The ctest label (ctest -L) is "fault" with FAULT_SHIM, else "gui" for a test of the widgets
# (it links the test support), else "unit", unless LABEL says otherwise.
# One place that fixes the environment every test runs in: no display, a fixed language and
# time zone, and a runtime folder Qt does not warn about.
set(PELLOMAR_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/test-runtime")
file(MAKE_DIRECTORY "${PELLOMAR_TEST_RUNTIME_DIR}")
file(CHMOD "${PELLOMAR_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(pellomar_add_test name)
    cmake_parse_arguments(ARG "FAULT_SHIM" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    add_test(NAME ${name} COMMAND ${PELLOMAR_QTEST_LAUNCHER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=UTC;XDG_RUNTIME_DIR=${PELLOMAR_TEST_RUNTIME_DIR};QT_ASSUME_STDERR_HAS_CONSOLE=1")
    if(WIN32)
        pellomar_run_under_wine(${name})
    endif()
    if(ARG_LABEL)
        set(label ${ARG_LABEL})
    elseif(ARG_FAULT_SHIM)
        set(label fault)
    elseif(pellomar_test_support IN_LIST ARG_LIBS)
        set(label gui)
    else()
        set(label unit)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${label})
    if(ARG_FAULT_SHIM)
        add_dependencies(${name} pellomar_fault_shim)
        # ASan wants to be loaded first; the shim only forwards to the next definition.
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "LD_PRELOAD=$<TARGET_FILE:pellomar_fault_shim>" "ASAN_OPTIONS=verify_asan_link_order=0")
    endif()
endfunction()

# A test that needs another system than this one (Linux or Windows itself). It is listed by
# ctest as not run (disabled), and configuring says why.
function(pellomar_test_not_here name reason)
    message(STATUS "${name} does not run on ${CMAKE_SYSTEM_NAME}: ${reason}")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${reason}")
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
endfunction()
