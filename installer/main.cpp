#include "installer/installer.h"
#include "platform/program.h"

// The installer reads no command-line argument.
extern const bool platform::kProgramReadsArgument = false;
void platform::Program(platform::Machine& pc, std::string_view) { installer::Run(pc); }

// What --version and --help tell; the version is the exit banner's. Terse: the installer
// travels on the first floppy, where every byte is taken from a slice.
extern const platform::ProgramInfo platform::kProgramInfo{
    .version = "Rassemblix v0.5.5\n",
    .help = "Rassemblix v0.5.5 : reconstruit le fichier découpé par tronsek\n"
            "Usage : install.exe, lancé depuis la disquette 1 ; -h aide, -V version\n"
            "Variables : TRONSEK_DRIVE_<L>=<dossier> (C: est /), TRONSEK_DRIVE_A=<disquette\n"
            "montée> ou TRONSEK_FLOPPIES=<boîte à disquettes>, TRONSEK_TRACE=<fichier>\n"
            "Touches : F12/F11 disquette suivante/précédente ; Echap ou Ctrl-C annule\n"
            "Codes : 0 fin ou annulation, 1 erreur, 64 option inconnue, 255 Ctrl-C à une\n"
            "saisie ou fin des touches d'un script. Voir man install.exe\n",
};
