# m68k_test_program(<name> <source.s> [ORIGIN <address>])
#
# Assembles a 68000 program of our own, linked at ORIGIN (default 0), into
# ${CMAKE_CURRENT_BINARY_DIR}/<name>.bin (the raw image of its code from
# ORIGIN) and <name>.sym (its symbols, "address type name" a line), built by
# the target <name>_program, which is part of ALL.
include_guard(GLOBAL)

find_program(TAVRINOX_M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(TAVRINOX_M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(TAVRINOX_M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)
find_program(TAVRINOX_M68K_NM m68k-linux-gnu-nm REQUIRED)

function(m68k_test_program name source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ORIGIN" "")
  if(NOT arg_ORIGIN)
    set(arg_ORIGIN 0)
  endif()
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}.bin ${out}.sym
    COMMAND ${TAVRINOX_M68K_AS} -m68000 --register-prefix-optional -o ${out}.o ${source}
    COMMAND ${TAVRINOX_M68K_LD} -Ttext=${arg_ORIGIN} -e ${arg_ORIGIN} -o ${out}.elf ${out}.o
    COMMAND ${TAVRINOX_M68K_OBJCOPY} -O binary -j .text ${out}.elf ${out}.bin
    COMMAND sh -c "${TAVRINOX_M68K_NM} ${out}.elf > ${out}.sym"
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${name}_program ALL DEPENDS ${out}.bin ${out}.sym)
endfunction()
