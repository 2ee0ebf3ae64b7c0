find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)   # before glslang: its config uses Threads::Threads

pkg_check_modules(HO_PKG REQUIRED IMPORTED_TARGET
  sdl2 gl egl zlib minizip libpng libjpeg ogg vorbis vorbisfile vorbisenc theoradec
  libavformat libavcodec libswscale libavutil libsquish pugixml freetype2)
find_package(glslang CONFIG REQUIRED)
find_package(spirv_cross_c_shared CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)

add_library(ho_deps INTERFACE)
target_link_libraries(ho_deps INTERFACE
  PkgConfig::HO_PKG yuv
  glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits
  spirv-cross-c-shared nlohmann_json::nlohmann_json Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(ho_deps INTERFACE ENABLE_HLSL)
