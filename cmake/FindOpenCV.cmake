# Debian's per-module OpenCV packages ship headers and libraries but no CMake package file (only the
# all-modules libopencv-dev does), so the modules asked for are found here by hand.
# Defines OpenCV_FOUND, OpenCV_INCLUDE_DIRS and an imported target opencv::<module> per component.
include(FindPackageHandleStandardArgs)

find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(_opencv_required OpenCV_INCLUDE_DIR)
foreach(_module IN LISTS OpenCV_FIND_COMPONENTS)
    find_library(OpenCV_${_module}_LIBRARY opencv_${_module})
    list(APPEND _opencv_required OpenCV_${_module}_LIBRARY)
    if(OpenCV_${_module}_LIBRARY AND OpenCV_INCLUDE_DIR AND NOT TARGET opencv::${_module})
        add_library(opencv::${_module} UNKNOWN IMPORTED GLOBAL)
        set_target_properties(opencv::${_module} PROPERTIES
            IMPORTED_LOCATION "${OpenCV_${_module}_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR}")
    endif()
endforeach()

find_package_handle_standard_args(OpenCV REQUIRED_VARS ${_opencv_required})
set(OpenCV_INCLUDE_DIRS "${OpenCV_INCLUDE_DIR}")
mark_as_advanced(OpenCV_INCLUDE_DIR)
