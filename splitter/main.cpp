/*
 * Binds the splitter to the platform's start-up: the host makes the machine and calls Program with
 * the first argument, and the whole run takes place inside splitter::Run. The two constants are
 * there for the host to read before that call: one tells it whether to translate the argument, the
 * other holds the version and help texts. The definitions match the declarations in
 * platform/program.h, and a missing or second one would break the link.
 */
#include "platform/program.h"
#include "splitter/splitter.h"

// A namespace-scope const is local to its file unless declared extern, and the host needs to see
// this one. Were it false, the host would pass an empty argument and the file named on the command
// line would be lost.
extern const bool platform::kProgramReadsArgument = true;
// Declared [[noreturn]] in the header, so splitter::Run must end the program itself: coming back
// here would be undefined behaviour.
void platform::Program(platform::Machine& pc, std::string_view firstArgument) { splitter::Run(pc, firstArgument); }

// What --version and --help tell; the version is the exit banner's.
extern const platform::ProgramInfo platform::kProgramInfo{
    .version = "Tronsek v0.5.1\n",
    .help = "Tronsek v0.5.1 : découpe un fichier sur des disquettes de 1,44 Mo\n"
            "\n"
            "Usage : tronsek [FICHIER]\n"
            "  FICHIER        le fichier à découper ; sans lui, le nom est demandé.\n"
            "                 install.exe est pris dans le répertoire courant, sinon\n"
            "                 celui installé avec tronsek. Un fichier nommé -x : ./-x\n"
            "  -h, --help     cette aide\n"
            "  -V, --version  la version\n"
            "\n"
            "Variables :\n"
            "  TRONSEK_DRIVE_C=<dossier>    la racine de C: (par défaut /)\n"
            "  TRONSEK_DRIVE_<L>=<dossier>  le lecteur L:\n"
            "  TRONSEK_DRIVE_A=<chemin>     A: : une disquette montée (un dossier), une image\n"
            "                               FAT12 (.img) ou un lecteur de disquette /dev/sdX\n"
            "  TRONSEK_FLOPPIES=<dossier>   sinon A: est une boîte à disquettes, par défaut\n"
            "                               ~/.local/share/tronsek/floppies ; un dossier neuf\n"
            "                               pour un nouveau jeu de disquettes\n"
            "  TRONSEK_FLOPPIES_FORMAT=img  une boîte neuve d'images FAT12 de 1,44 Mo\n"
            "  TRONSEK_IN_DRIVE=<n>         la disquette n de la boîte mise dans A: au départ\n"
            "  TRONSEK_CWD=<répertoire>     le répertoire DOS de départ (A:\\ : la disquette)\n"
            "  TRONSEK_INSTALLER=<fichier>  l'installeur copié sur la disquette 1 (en\n"
            "                               install.exe) ; dos : celui pour un PC sous DOS\n"
            "  TRONSEK_TRACE=<fichier>      chaque écran attendu y est ajouté\n"
            "\n"
            "Touches : F12/F11 la disquette suivante/précédente de la boîte ; Echap ou\n"
            "Ctrl-C annule (Ctrl-C à une saisie de ligne arrête, code 255). Sans terminal,\n"
            "chaque octet de l'entrée standard est un code de touche.\n"
            "\n"
            "Codes de sortie :\n"
            "  0    fin normale, ou annulation (Echap, nom vide)\n"
            "  1    erreur signalée à l'écran, ou réglage de lecteur inutilisable\n"
            "  2    lancé depuis A: ou B:\n"
            "  N    erreur DOS N d'une opération sur un fichier\n"
            "  64   option inconnue\n"
            "  255  Ctrl-C à une saisie de ligne, fin des touches d'un script\n"
            "\n"
            "Voir man tronsek\n",
};
