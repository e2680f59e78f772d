# Installs the build into a fresh prefix and checks that each file lands in its standard place.
# Run as: cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -DLIBDIR=<library folder>
#     -DLIBEXECDIR=<helper folder> -P Install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
        share/applications/tessiv.desktop
        share/icons/hicolor/scalable/apps/tessiv.svg
        share/tessiv/Sounds/purr-velour.m4a
        share/tessiv/Sounds/dog-pant.m4a
        share/tessiv/models/nanodet.json
        bin/tessiv
        bin/tessiv-info.json
        ${LIBDIR}/tessiv/libtessiv-sound-decoder.so
        ${LIBDIR}/tessiv/libtessiv-vision.so
        ${LIBEXECDIR}/tessiv-picture-worker
)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
# The installed worker runs: given no request, it says so and exits with 2.
execute_process(COMMAND "${PREFIX}/${LIBEXECDIR}/tessiv-picture-worker" INPUT_FILE /dev/null
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 2)
    message(FATAL_ERROR "the installed picture worker does not run: ${result}")
endif()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/tessiv.desktop" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the desktop file does not validate")
    endif()
else()
    message(WARNING "desktop-file-validate is missing; the desktop file was not validated")
endif()
