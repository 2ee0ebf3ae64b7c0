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
ho_pkg(ffmpeg libavformat libavcodec libswscale libavutil)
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

# libyuv ships neither a pkg-config file nor a CMake package.
find_path(HO_YUV_INCLUDE libyuv.h REQUIRED)
find_library(HO_YUV_LIBRARY yuv REQUIRED)
add_library(ho_yuv INTERFACE)
target_include_directories(ho_yuv INTERFACE ${HO_YUV_INCLUDE})
target_link_libraries(ho_yuv INTERFACE ${HO_YUV_LIBRARY})
add_library(ho::yuv ALIAS ho_yuv)

add_library(ho_shader_compiler INTERFACE)
target_link_libraries(ho_shader_compiler INTERFACE
  glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits spirv-cross-c-shared)
target_compile_definitions(ho_shader_compiler INTERFACE ENABLE_HLSL)
add_library(ho::shader_compiler ALIAS ho_shader_compiler)
