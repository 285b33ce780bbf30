# Adds every direct subfolder of the current source folder that has a
# CMakeLists.txt, so that new modules need no edit of their parent.
function(kuv_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(d ${entries})
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# Every source of a library lives under its folder; the folder's tree is its
# source list, so a new module file needs no CMake edit.
#   kuv_glob_sources(<var> <folder> [EXCLUDE <file>...])
function(kuv_glob_sources var folder)
  cmake_parse_arguments(G "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp)
  foreach(x ${G_EXCLUDE})
    list(REMOVE_ITEM found ${folder}/${x})
  endforeach()
  list(SORT found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()
