# Compiler cache and linker, set up the same for every clone of the tree.

# ccache gets the settings the build relies on from the command line, so a
# personal ccache.conf cannot undo them: paths under the source root are
# hashed relative to it (a second clone hits), the precompiled headers are
# cacheable, and the compiler is recognised by its content. The inode cache
# keeps the hashes of files it has read (the 200 MB precompiled header of the
# tests, the Qt headers), so a hit does not read them again: in a second
# clone the hits took a quarter of the time. The build's own
# statistics go to a log in the build folder, which scripts/test reports.
find_program(CCACHE_PROGRAM ccache)
find_program(CORVANE_ENV_PROGRAM env)
if(CCACHE_PROGRAM AND CORVANE_ENV_PROGRAM)
  set(corvane_launcher ${CORVANE_ENV_PROGRAM}
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_COMPILERCHECK=content
    CCACHE_INODECACHE=true
    CCACHE_STATSLOG=${CMAKE_BINARY_DIR}/ccache-stats.log
    ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${corvane_launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${corvane_launcher})
endif()

# lld links the tests about 2.1 times faster than gold (all links of the test
# folder on 2 cores: 44 s against 92 s; ld.bfd takes 3.5 times gold's time).
# It resolves archive members regardless of their order on the command line;
# the libraries' links are complete enough that this changes nothing today.
# Without lld the build falls back to gold.
find_program(CORVANE_LLD_PROGRAM ld.lld)
if(CORVANE_LLD_PROGRAM)
  set(corvane_default_linker lld)
else()
  set(corvane_default_linker gold)
endif()
set(CORVANE_LINKER ${corvane_default_linker} CACHE STRING "Linker passed to -fuse-ld (lld, gold, mold, bfd)")
if(CORVANE_LINKER)
  add_link_options(-fuse-ld=${CORVANE_LINKER})
endif()

# g++ collects the garbage of its own heap whenever it has grown by a
# fraction of its size; for units of our size it does so dozens of times.
# Collecting later (at 512 MB, then at thrice the size) took 13-15 % off a
# unity batch for about 15 % more memory per job. The output is unchanged.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-expand=200>
    $<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-heapsize=524288>)
endif()
