# The sources that write the seed corpora (fuzz/seed_corpus.h), for every
# program that writes or replays them: the fuzz targets, the suites' replay
# of the targets' entry points and the differential check.
set(KESTREL_SEED_CORPUS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/seed_corpus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comment_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unusual_streams.cpp)
