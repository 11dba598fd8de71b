# Finds the OpenCV modules the run-time modules link, from Debian's package
# of each (libopencv-core-dev, libopencv-imgproc-dev, libopencv-objdetect-dev):
# core and imgproc for finding photos and reading labels, objdetect for the
# head finder's cascade classifiers, whose face and eye cascades it reads at
# run time from opencv-data (/usr/share/opencv4). Those packages ship the
# headers and the libraries but not OpenCVConfig.cmake, which only comes with
# libopencv-dev, the whole of OpenCV with every module's dependencies.
#
# Defines the imported targets opencv_<component>, OpenCV_LIBS and
# OpenCV_INCLUDE_DIRS, as OpenCV's own package file does.

find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)

set(_opencv_components ${OpenCV_FIND_COMPONENTS})
if(NOT _opencv_components)
  set(_opencv_components core)
endif()

set(OpenCV_LIBS)
set(_opencv_missing)
foreach(component ${_opencv_components})
  find_library(OpenCV_${component}_LIBRARY NAMES opencv_${component})
  if(OpenCV_${component}_LIBRARY AND OpenCV_INCLUDE_DIR)
    set(OpenCV_${component}_FOUND TRUE)
    if(NOT TARGET opencv_${component})
      add_library(opencv_${component} UNKNOWN IMPORTED)
      # SYSTEM: OpenCV's headers do not pass the project's warnings.
      set_target_properties(opencv_${component} PROPERTIES
        IMPORTED_LOCATION "${OpenCV_${component}_LIBRARY}"
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR}"
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR}")
    endif()
    list(APPEND OpenCV_LIBS opencv_${component})
  else()
    list(APPEND _opencv_missing ${component})
  endif()
endforeach()
if(TARGET opencv_imgproc AND TARGET opencv_core)
  set_property(TARGET opencv_imgproc APPEND PROPERTY INTERFACE_LINK_LIBRARIES opencv_core)
endif()
set(OpenCV_INCLUDE_DIRS ${OpenCV_INCLUDE_DIR})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCV
  REQUIRED_VARS OpenCV_INCLUDE_DIR OpenCV_LIBS
  HANDLE_COMPONENTS
  REASON_FAILURE_MESSAGE "scripts/install-deps installs them")
mark_as_advanced(OpenCV_INCLUDE_DIR)
