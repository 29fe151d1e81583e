/* Added to the default linker script of the programs: nothing in them is unwound (they end
   through their machine's exit path, and a failure of the C++ library ends the process where it
   happens), so their unwind tables and the tables of their clean-ups are left out. */
SECTIONS {
  /DISCARD/ : { *(.eh_frame) *(.gcc_except_table .gcc_except_table.*) }
} INSERT AFTER .text;
