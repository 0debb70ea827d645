# cmake -DSOURCE_DIR=... -DFOLDERS=a;b -P no_parent_relative_include.cmake:
# fails, naming them, when a file of FOLDERS includes a path that climbs
# out of its folder.
set(found "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*[.][.]/")
    foreach(line ${lines})
      string(APPEND found "${file}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "includes that leave the image's include roots:\n${found}")
endif()
