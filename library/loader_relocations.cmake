# cmake -DREADELF=... -DOBJECT=... -P loader_relocations.cmake: fails, naming
# them, when the PowerPC object OBJECT needs what the platform's loader does
# not know: a relocation of another type than the ones the platform's
# compilers emit for code without position independence, or a global offset
# table or procedure linkage table. The release check runs it too.
set(known R_PPC_ADDR32 R_PPC_ADDR16_LO R_PPC_ADDR16_HI R_PPC_ADDR16_HA R_PPC_REL24 R_PPC_REL14 R_PPC_REL32)
execute_process(COMMAND ${READELF} -W -S -r ${OBJECT} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${OBJECT}")
endif()
string(REGEX MATCHALL "R_PPC_[A-Z0-9_]+" types "${listing}")
list(REMOVE_DUPLICATES types)
list(REMOVE_ITEM types ${known})
string(REGEX MATCHALL "\\] \\.(got2?|plt) " tables "${listing}")
list(TRANSFORM tables REPLACE "^\\] (.*) $" "\\1")
set(problems)
if(types)
  list(JOIN types ", " names)
  list(APPEND problems "relocations of types the platform's loader does not know: ${names}")
endif()
if(tables)
  list(JOIN tables ", " names)
  list(APPEND problems "sections the platform's loader does not build: ${names}")
endif()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${OBJECT} has ${text}")
endif()
