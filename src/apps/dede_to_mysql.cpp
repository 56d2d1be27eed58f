// dede_to_mysql: moves a DedeCMS site into a NuvokCMS MySQL database.

#include "migrator_window/migrator_window.h"

int main(int argc, char** argv) { return dede::run_migrator(argc, argv, dede::mysql_migrator()); }
