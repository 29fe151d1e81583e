# cmake -DDIR=<DOS build> -DSTACK=<bytes> -DINSTALLER_LIMIT=<bytes> -P check_dos_segment.cmake:
# each DOS program's code, data and BSS leave at least STACK bytes of its 64 KiB segment to the
# stack (the stack's top is at FFF0h), and INSTALL.EXE, which travels on the first floppy beside
# a slice, stays within INSTALLER_LIMIT bytes. Prints the figures either way.
foreach(program TRONSEK.EXE INSTALL.EXE)
  file(SIZE "${DIR}/${program}" size)
  file(STRINGS "${DIR}/${program}.map" bss_end_line REGEX "__bss_end = \\.")
  string(REGEX MATCH "0x[0-9a-fA-F]+" bss_end "${bss_end_line}")
  if(NOT bss_end)
    message(FATAL_ERROR "${program}: no __bss_end in its map")
  endif()
  math(EXPR stack "0xFFF0 - ${bss_end}")
  math(EXPR bss "${bss_end} - 0x100 - ${size}")
  message(STATUS "${program}: ${size} bytes of file, ${bss} bytes of BSS, ${stack} bytes left to the stack")
  if(stack LESS STACK)
    message(FATAL_ERROR "${program}: ${stack} bytes left to the stack, ${STACK} at least")
  endif()
endforeach()
file(SIZE "${DIR}/INSTALL.EXE" installer)
if(installer GREATER INSTALLER_LIMIT)
  message(FATAL_ERROR "INSTALL.EXE: ${installer} bytes, ${INSTALLER_LIMIT} at most")
endif()
