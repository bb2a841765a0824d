# Writes the settings dialog's menu entry into an install prefix, with the installed program's
# path in its Exec key. Run at install time with zelo_desktop_template naming the template.
get_filename_component(program "${CMAKE_INSTALL_PREFIX}/bin/zelo" ABSOLUTE)
# The path is one quoted argument. Inside the quotes \ " ` $ take a backslash; the key's value
# is then a string, whose backslashes are doubled again; and % would begin a field code.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" zelo_program "${quoted}")
string(REPLACE "%" "%%" zelo_program "${zelo_program}")
# Written straight into the prefix: installs into two prefixes at once must not share a file.
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/zelo.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${zelo_desktop_template}" "${entry}" @ONLY)
