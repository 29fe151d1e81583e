#include "installer/installer.h"
#include "platform/program.h"

// The installer reads no command-line argument.
extern const bool platform::kProgramReadsArgument = false;
void platform::Program(platform::Machine& pc, std::string_view) { installer::Run(pc); }

// What --version and --help tell; the version is the exit banner's. A few lines that name what a
// receiving machine needs and point to the manual: the installer travels on the first floppy,
// where every byte is taken from a slice.
extern const platform::ProgramInfo platform::kProgramInfo{
    .version = "Rassemblix v0.5.5\n",
    .help = "Rassemblix v0.5.5 : reconstruit le fichier découpé par tronsek.\n"
            "A: : TRONSEK_DRIVE_A=<dossier, image .img ou /dev/sdX>, ou la boîte\n"
            "TRONSEK_FLOPPIES=<dossier> avec TRONSEK_IN_DRIVE=1 ; TRONSEK_CWD='A:\\' démarre\n"
            "sur A: ; TRONSEK_DRIVE_<L>=<dossier> : le lecteur L:.\n"
            "Lecteurs, touches, codes de sortie : man install.exe\n",
};
