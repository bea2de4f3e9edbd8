# Run by cmake --install after the desktop entry is in place. In a prefix of the player's
# own (~/.local, where bin/ is not on a fresh session's PATH), the entry names the program by
# its full path, so that the menu starts it at once; system prefixes keep "Exec=pyrelle".
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix MATCHES "^/(usr|usr/local|opt|app)(/|$)")
  return()
endif()
set(entry "$ENV{DESTDIR}${prefix}/share/applications/io.github.pyrelle.Pyrelle.desktop")
file(READ "${entry}" text)
# The desktop entry's quoting: the path between double quotes, \ " ` $ escaped.
string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${prefix}/bin/pyrelle")
string(REPLACE "\nExec=pyrelle\n" "\nExec=\"${quoted}\"\n" text "${text}")
file(WRITE "${entry}" "${text}")
