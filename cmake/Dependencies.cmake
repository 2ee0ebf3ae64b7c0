# The system libraries, one imported target each, so that every layer links only what it calls.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)   # before glslang: its config uses Threads::Threads

function(ho_pkg name)
  pkg_check_modules(HO_PKG_${name} REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(ho::${name} ALIAS PkgConfig::HO_PKG_${name})
endfunction()

ho_pkg(sdl2 sdl2)
ho_pkg(gl gl egl)
ho_pkg(zip zlib minizip)
ho_pkg(images libpng libjpeg)
ho_pkg(vorbis ogg vorbis vorbisfile)
ho_pkg(vorbisenc vorbisenc)
ho_pkg(pugixml pugixml)
ho_pkg(freetype freetype2)
find_package(glslang CONFIG REQUIRED)
find_package(spirv_cross_c_shared CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)

# libsquish's pkg-config file names an include folder that does not exist.
find_path(HO_SQUISH_INCLUDE squish.h REQUIRED)
find_library(HO_SQUISH_LIBRARY squish REQUIRED)
add_library(ho_squish INTERFACE)
target_include_directories(ho_squish INTERFACE ${HO_SQUISH_INCLUDE})
target_link_libraries(ho_squish INTERFACE ${HO_SQUISH_LIBRARY})
add_library(ho::squish ALIAS ho_squish)

# The movie libraries (FFmpeg and libyuv) are loaded when the first movie opens: programs link none of them
# and compile against their headers only (ho::movie_headers). HO_MOVIE_SONAMES holds HO_SONAME_<NAME>=<soname>
# for each, read from the library its headers come with: the versioned file name that the library's run-time
# package installs (libavformat.so.59 on Debian 12), which a machine without the -dev packages has too.
# libyuv ships neither a pkg-config file nor a CMake package.
pkg_check_modules(HO_PKG_ffmpeg REQUIRED libavformat libavcodec libswscale libavutil)
find_path(HO_YUV_INCLUDE libyuv.h REQUIRED)
find_library(HO_YUV_LIBRARY yuv REQUIRED)
add_library(ho_movie_headers INTERFACE)
target_include_directories(ho_movie_headers INTERFACE ${HO_PKG_ffmpeg_INCLUDE_DIRS} ${HO_YUV_INCLUDE})
target_compile_options(ho_movie_headers INTERFACE ${HO_PKG_ffmpeg_CFLAGS_OTHER})
add_library(ho::movie_headers ALIAS ho_movie_headers)
if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "objdump is needed to read the movie libraries' sonames")
endif()
set(HO_MOVIE_SONAMES)
foreach(library avformat avcodec swscale avutil yuv)
  if(library STREQUAL "yuv")
    set(file ${HO_YUV_LIBRARY})
  else()
    set(file ${HO_PKG_ffmpeg_LINK_LIBRARIES})
    list(FILTER file INCLUDE REGEX "/lib${library}\\.so$")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "no soname in lib${library} (${file})")
  endif()
  string(TOUPPER ${library} upper)
  list(APPEND HO_MOVIE_SONAMES HO_SONAME_${upper}="${CMAKE_MATCH_1}")
endforeach()

add_library(ho_shader_compiler INTERFACE)
target_link_libraries(ho_shader_compiler INTERFACE
  glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits spirv-cross-c-shared)
target_compile_definitions(ho_shader_compiler INTERFACE ENABLE_HLSL)
add_library(ho::shader_compiler ALIAS ho_shader_compiler)
