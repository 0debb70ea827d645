# The image's layers. Each image folder is one object library, kestrel_<folder>,
# compiled with the image's options against an include root of its own: a
# directory in the build tree holding links to abi/, to the folder itself and
# to the folders its layer may use, and nothing else. An include of anything
# outside them (sim/, player/, host/, tests/, or a layer above) finds no file
# and fails the build; tests/library_layers proves it for every layer.
#
# abi/ and protocol/ are header-only and seen by both sides: the system's
# records and calls, and what passes between the host and the plug-in.
#
#   platform/             abi/
#   core/                 abi/
#   metadata/             abi/ protocol/ platform/ core/
#   stream/               abi/ protocol/ platform/ core/ metadata/
#   panel/                abi/ protocol/ platform/ core/
#   examination/          abi/ protocol/ platform/ core/ stream/
#   library/              abi/ protocol/ platform/ core/ stream/ panel/ examination/
#
# The layers in the image's link order; what each may use besides itself;
# the layers that drive libFLAC (they and the layers that see them get its
# headers).
set(KESTREL_IMAGE_LAYERS library platform core stream metadata panel examination)
set(KESTREL_IMAGE_SEES_platform abi)
set(KESTREL_IMAGE_SEES_core abi)
set(KESTREL_IMAGE_SEES_metadata abi protocol platform core)
set(KESTREL_IMAGE_SEES_stream abi protocol platform core metadata)
set(KESTREL_IMAGE_SEES_panel abi protocol platform core)
set(KESTREL_IMAGE_SEES_examination abi protocol platform core stream)
set(KESTREL_IMAGE_SEES_library abi protocol platform core stream panel examination)
set(KESTREL_IMAGE_USES_FLAC stream metadata)

# The include root of `folder`'s layer, made once per configure. It holds
# links only: removing a stale one takes the link away, never its folder.
function(kestrel_image_include_root out folder)
  set(root ${CMAKE_BINARY_DIR}/image_include/${folder})
  set(${out} ${root} PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY kestrel_image_include_root_${folder})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY kestrel_image_include_root_${folder} TRUE)
  file(GLOB links LIST_DIRECTORIES true ${root}/*)
  if(links)
    file(REMOVE ${links})
  endif()
  file(MAKE_DIRECTORY ${root})
  foreach(seen ${folder} ${KESTREL_IMAGE_SEES_${folder}})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${seen} ${root}/${seen} SYMBOLIC)
  endforeach()
endfunction()

# The options of every object in the image, and `folder`'s include root in
# place of any directory the target would otherwise inherit.
function(kestrel_image_compile_options target folder)
  kestrel_image_include_root(root ${folder})
  set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES ${root})
  kestrel_warnings(${target})
  target_compile_options(${target} PRIVATE
    -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti
    $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  if(KESTREL_TARGET STREQUAL "ppc")
    # The loader takes no position-independent code and no small data.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fno-pic -msdata=none)
    # The debugging information names the sources under /usr/src/kestrel,
    # not under the clone's directory, so that the release's debug file is
    # the same from any clone. The tree's own prefix comes last: it lies
    # inside the sources' and the last match counts.
    target_compile_options(${target} PRIVATE -ffile-prefix-map=${CMAKE_SOURCE_DIR}=/usr/src/kestrel
      -ffile-prefix-map=${CMAKE_BINARY_DIR}=/usr/src/kestrel/build/ppc)
  elseif(KESTREL_TARGET STREQUAL "i386-fuzz")
    # The sanitizer build keeps the host's C library (library/CMakeLists.txt).
    target_compile_definitions(${target} PRIVATE KESTREL_HOST_C_LIBRARY)
  endif()
  # libFLAC's headers, for the layers that drive the decoder and those that
  # see them, whose headers include libFLAC's; the library itself is linked
  # into the image once.
  list(JOIN KESTREL_IMAGE_SEES_${folder} "|" seen)
  set(flac_users ${KESTREL_IMAGE_USES_FLAC})
  list(FILTER flac_users INCLUDE REGEX "^(${folder}|${seen})$")
  if(flac_users)
    target_link_libraries(${target} PRIVATE FLAC::FLAC)
  endif()
endfunction()

# kestrel_image_layer(SOURCES...): the object library of the folder whose
# CMakeLists.txt calls it.
function(kestrel_image_layer)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT folder IN_LIST KESTREL_IMAGE_LAYERS)
    message(FATAL_ERROR "${folder} is not an image layer (cmake/image_layers.cmake)")
  endif()
  add_library(kestrel_${folder} OBJECT ${ARGN})
  kestrel_image_compile_options(kestrel_${folder} ${folder})
endfunction()

# kestrel_image_object(OUT LAYER SOURCE [EXCLUDE]): the image's own compiled
# object of SOURCE in LAYER, or with EXCLUDE every object of LAYER but that
# one (a generator expression).
function(kestrel_image_object out layer source)
  set(mode INCLUDE)
  if(ARGN STREQUAL "EXCLUDE")
    set(mode EXCLUDE)
  endif()
  string(REPLACE "." "\\." pattern ${source})
  set(${out} "$<FILTER:$<TARGET_OBJECTS:kestrel_${layer}>,${mode},/${pattern}\\.o(bj)?$>" PARENT_SCOPE)
endfunction()

# kestrel_image_objects(TARGET LAYER SOURCE...): links into TARGET the
# image's own objects of the named sources of LAYER, so that a test runs the
# code as the image holds it, built with the image's options.
function(kestrel_image_objects target layer)
  foreach(source ${ARGN})
    kestrel_image_object(object ${layer} ${source})
    target_sources(${target} PRIVATE ${object})
  endforeach()
  add_dependencies(${target} kestrel_${layer})
endfunction()
