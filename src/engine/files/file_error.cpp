/*
 * Maps errno values from file operations to short French messages for the player. Related causes
 * share one text, as EACCES and EPERM do. Any code not listed falls back to the system's own
 * strerror text.
 */
#include "engine/files/file_error.hpp"

#include <cerrno>
#include <cstring>

namespace pyrelle {

std::string file_error_text(int error) {
    switch (error) {
        case ENOENT:
            return "fichier ou dossier introuvable";
        case EACCES:
        case EPERM:
            return "permission refusée";
        case ENOSPC:
            return "disque plein";
        case EDQUOT:
            return "quota de disque atteint";
        case EROFS:
            return "disque en lecture seule";
        case EFBIG:
            return "fichier trop gros";
        case ELOOP:
            return "trop de liens symboliques";
        case ENAMETOOLONG:
            return "nom trop long";
        case ENOTDIR:
            return "un élément du chemin n'est pas un dossier";
        case EISDIR:
            return "c'est un dossier";
        // Held locks are reported with this code, including the one returned once a lock's
        // patience runs out.
        case EWOULDBLOCK:
            return "verrou tenu par un autre programme";
        case ENXIO:
            return "aucun programme ne lit ce tube";
        case ETIMEDOUT:
            return "le programme au bout du tube ne lit plus";
        case EPIPE:
            return "le programme qui lisait ce tube s'est arrêté";
        case EIO:
            return "erreur d'entrée-sortie du disque";
        default:
            // The system's text for any other code, so an unexpected failure still gets a readable
            // message.
            return std::strerror(error);
    }
}

}  // namespace pyrelle
