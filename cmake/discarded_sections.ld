/* Added to the default linker script of the programs. Nothing in them is unwound (they end
   through their machine's exit path, and a failure of the C++ library ends the process where it
   happens), so their unwind tables and the tables of their clean-ups are left out. So are the
   compiler's name (.comment) and the note of the x86-64 level the start-up files were built for
   (.note.gnu.property: the baseline, which every x86-64 has), which nothing reads at run time. */
SECTIONS {
  /DISCARD/ : { *(.eh_frame) *(.gcc_except_table .gcc_except_table.*) *(.comment) *(.note.gnu.property) }
} INSERT AFTER .text;
