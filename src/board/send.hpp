#pragma once
#include <string>

namespace pyrelle {

// pyrelle-tableau envoyer ADRESSE FICHIER.rpl NOM: sends a run to the board at `address`
// (http://host:port) and says on standard output where it ranked, or on standard error why
// it was not ranked. Returns the exit status: 0 ranked, 1 refused or unreachable, 2 no file.
int send_run(const std::string& address, const std::string& file, const std::string& name);

}  // namespace pyrelle
