# tavrinox_rom_set(<name>
#     SYSTEM_ASM <file>...        68000 sources of base-prog.rom, linked at
#                                 0xC00000 in the order given; the first one
#                                 starts with the 32 exception vectors
#     [GAME_ASM <file>...]        68000 sources of game-p1.rom/game-p2.rom,
#                                 linked at 0 (default: a zero program)
#     [Z80_ASM <file>]            Z80 source of base-snd.rom (default: the
#                                 demo's tools/demo/sound.asm)
#     [GAME_Z80_ASM <file>]       Z80 source of game-m1.rom (default: Z80_ASM)
#     [FILES <rom-name>=<path>...]  replace a generated file by these bytes,
#                                 e.g. game-c1.rom=${dir}/sprites-even.bin
#     [DEPENDS <file>...]         further inputs that rebuild the set
#     [OUT <dir>])                default ${CMAKE_CURRENT_BINARY_DIR}/<name>
#
# Builds a complete ROM set with tools/make_romset.py: <dir>/game holds the
# game's files and <dir>/system the system's, as tavrinox --rom-path and
# --bios-path expect them (docs/running.md lists every file and size).
# Relative source paths are taken from the calling folder. The set is built
# by the target <name>, which is part of ALL; make test executables depend
# on it with add_dependencies(). The variable <name>_DIR is set to <dir> in
# the caller's scope.
#
# tools/CMakeLists.txt includes this file, so every folder added after it
# (tests/, bench/) can call the function directly; others include it first
# with include(${CMAKE_SOURCE_DIR}/cmake/romset.cmake).
include_guard(GLOBAL)

# Cache entries, so that the function works from every folder.
find_program(TAVRINOX_PYTHON3 python3 REQUIRED)
find_program(TAVRINOX_M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(TAVRINOX_M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(TAVRINOX_M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)
find_program(TAVRINOX_PASMO pasmo REQUIRED)

# Absolute paths of the given files, relative ones taken from the caller.
function(_tavrinox_absolute out)
  set(result "")
  foreach(f ${ARGN})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND result ${f})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(tavrinox_rom_set name)
  cmake_parse_arguments(PARSE_ARGV 1 RS "" "Z80_ASM;GAME_Z80_ASM;OUT" "SYSTEM_ASM;GAME_ASM;FILES;DEPENDS")
  if(RS_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavrinox_rom_set(${name}): unknown arguments ${RS_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT RS_SYSTEM_ASM)
    message(FATAL_ERROR "tavrinox_rom_set(${name}): SYSTEM_ASM is required")
  endif()
  if(NOT RS_OUT)
    set(RS_OUT ${CMAKE_CURRENT_BINARY_DIR}/${name})
  endif()
  get_filename_component(tool ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/make_romset.py ABSOLUTE)
  if(NOT RS_Z80_ASM)
    get_filename_component(RS_Z80_ASM ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/demo/sound.asm ABSOLUTE)
  endif()

  set(inputs ${tool})
  set(args --out ${RS_OUT} --work ${CMAKE_CURRENT_BINARY_DIR}/${name}.work
    --as ${TAVRINOX_M68K_AS} --ld ${TAVRINOX_M68K_LD} --objcopy ${TAVRINOX_M68K_OBJCOPY}
    --pasmo ${TAVRINOX_PASMO})

  foreach(var RS_SYSTEM_ASM RS_GAME_ASM RS_Z80_ASM RS_GAME_Z80_ASM RS_DEPENDS)
    _tavrinox_absolute(${var} ${${var}})
  endforeach()

  list(APPEND args --system-asm ${RS_SYSTEM_ASM} --z80-asm ${RS_Z80_ASM})
  list(APPEND inputs ${RS_SYSTEM_ASM} ${RS_Z80_ASM} ${RS_DEPENDS})
  if(RS_GAME_ASM)
    list(APPEND args --game-asm ${RS_GAME_ASM})
    list(APPEND inputs ${RS_GAME_ASM})
  endif()
  if(RS_GAME_Z80_ASM)
    list(APPEND args --game-z80-asm ${RS_GAME_Z80_ASM})
    list(APPEND inputs ${RS_GAME_Z80_ASM})
  endif()
  foreach(item ${RS_FILES})
    string(FIND "${item}" "=" eq)
    if(eq LESS 1)
      message(FATAL_ERROR "tavrinox_rom_set(${name}): FILES wants <rom-name>=<path>, not ${item}")
    endif()
    string(SUBSTRING "${item}" 0 ${eq} rom)
    math(EXPR at "${eq} + 1")
    string(SUBSTRING "${item}" ${at} -1 path)
    get_filename_component(path ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args --file ${rom}=${path})
    list(APPEND inputs ${path})
  endforeach()

  set(outputs "")
  foreach(f game-p1 game-p2 game-c1 game-c2 game-c3 game-c4 game-c5 game-c6 game-s1 game-m1
      game-v1 game-v2 game-v3 game-v4)
    list(APPEND outputs ${RS_OUT}/game/${f}.rom)
  endforeach()
  foreach(f base-prog base-fix base-snd base-zoom)
    list(APPEND outputs ${RS_OUT}/system/${f}.rom)
  endforeach()

  add_custom_command(OUTPUT ${outputs}
    COMMAND ${TAVRINOX_PYTHON3} ${tool} ${args}
    DEPENDS ${inputs}
    COMMENT "Building ROM set ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${outputs})
  set(${name}_DIR ${RS_OUT} PARENT_SCOPE)
endfunction()
