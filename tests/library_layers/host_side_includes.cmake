# cmake -DSOURCE_DIR=... -DFOLDERS=a;b -DIMAGE_FOLDERS=c;d -P host_side_includes.cmake:
# fails, naming them, when a file of FOLDERS (the host side) includes a
# header of IMAGE_FOLDERS. What the host and the plug-in share is in abi/
# and protocol/.
list(JOIN IMAGE_FOLDERS "|" image)
set(found "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${image})/")
    foreach(line ${lines})
      string(APPEND found "${file}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "host-side includes of the image's folders:\n${found}")
endif()
