# ho_library(NAME FOLDER USES...): a static library of every source below source/FOLDER (a layer's folder, or
# a part of one such as host/video).
# Its headers are seen as "FOLDER/Name.h" by the library itself and by the targets that link it, and by no
# one else: each library gets an include root of its own that holds only its folder.
function(ho_library name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/source/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/source/${folder}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")  # a program's entry is its own executable's
  add_library(${name} STATIC ${srcs})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/source/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
