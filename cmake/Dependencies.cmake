# The system libraries, one imported target each, so that every layer links only what it calls.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)   # before glslang: its config uses Threads::Threads

function(ho_pkg name)
  pkg_check_modules(HO_PKG_${name} REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(ho::${name} ALIAS PkgConfig::HO_PKG_${name})
endfunction()

# ho_soname(VARIABLE LIBRARY_FILE): the library's soname, the versioned file name its run-time package
# installs (libavformat.so.59 on Debian 12), which a machine without the -dev packages has too. A library the
# host layer loads at run time is compiled against by its headers and named by this.
if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "objdump is needed to read the sonames of the libraries loaded at run time")
endif()
function(ho_soname variable file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "no soname in ${file}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# SDL is loaded when the first window, audio device or message box needs it: its headers only
# (ho::sdl2_headers), and its soname as HO_SDL2_SONAME.
pkg_check_modules(HO_PKG_sdl2 REQUIRED sdl2)
add_library(ho_sdl2_headers INTERFACE)
target_include_directories(ho_sdl2_headers INTERFACE ${HO_PKG_sdl2_INCLUDE_DIRS})
target_compile_options(ho_sdl2_headers INTERFACE ${HO_PKG_sdl2_CFLAGS_OTHER})
add_library(ho::sdl2_headers ALIAS ho_sdl2_headers)
list(FILTER HO_PKG_sdl2_LINK_LIBRARIES INCLUDE REGEX "/libSDL2[^/]*\\.so$")
ho_soname(HO_SDL2_SONAME ${HO_PKG_sdl2_LINK_LIBRARIES})
# OpenGL and EGL: their headers (ho::gl_headers). The host layer takes GL's entry points from the window's
# context through SDL (which loads GLX or EGL itself) and loads EGL (HO_EGL_SONAME) when it first asks a
# surface's size, so that a program that opens no window maps no GL library.
pkg_check_modules(HO_PKG_gl REQUIRED gl egl)
add_library(ho_gl_headers INTERFACE)
target_include_directories(ho_gl_headers INTERFACE ${HO_PKG_gl_INCLUDE_DIRS})
target_compile_options(ho_gl_headers INTERFACE ${HO_PKG_gl_CFLAGS_OTHER})
add_library(ho::gl_headers ALIAS ho_gl_headers)
set(file ${HO_PKG_gl_LINK_LIBRARIES})
list(FILTER file INCLUDE REGEX "/libEGL\\.so$")
ho_soname(HO_EGL_SONAME ${file})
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

# The movie libraries (FFmpeg and libyuv) are loaded when the first movie opens: their headers only
# (ho::movie_headers), and HO_MOVIE_SONAMES holds HO_SONAME_<NAME>=<soname> for each. libyuv ships neither a
# pkg-config file nor a CMake package.
pkg_check_modules(HO_PKG_ffmpeg REQUIRED libavformat libavcodec libswscale libavutil)
find_path(HO_YUV_INCLUDE libyuv.h REQUIRED)
find_library(HO_YUV_LIBRARY yuv REQUIRED)
add_library(ho_movie_headers INTERFACE)
target_include_directories(ho_movie_headers INTERFACE ${HO_PKG_ffmpeg_INCLUDE_DIRS} ${HO_YUV_INCLUDE})
target_compile_options(ho_movie_headers INTERFACE ${HO_PKG_ffmpeg_CFLAGS_OTHER})
add_library(ho::movie_headers ALIAS ho_movie_headers)
set(HO_MOVIE_SONAMES)
foreach(library avformat avcodec swscale avutil yuv)
  if(library STREQUAL "yuv")
    set(file ${HO_YUV_LIBRARY})
  else()
    set(file ${HO_PKG_ffmpeg_LINK_LIBRARIES})
    list(FILTER file INCLUDE REGEX "/lib${library}\\.so$")
  endif()
  ho_soname(soname ${file})
  string(TOUPPER ${library} upper)
  list(APPEND HO_MOVIE_SONAMES HO_SONAME_${upper}="${soname}")
endforeach()

add_library(ho_shader_compiler INTERFACE)
target_link_libraries(ho_shader_compiler INTERFACE
  glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits spirv-cross-c-shared)
target_compile_definitions(ho_shader_compiler INTERFACE ENABLE_HLSL)
add_library(ho::shader_compiler ALIAS ho_shader_compiler)
