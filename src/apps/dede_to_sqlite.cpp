// dede_to_sqlite: moves a DedeCMS site into a NuvokCMS SQLite file.

#include "migrator_window/migrator_window.h"

int main(int argc, char** argv) { return dede::run_migrator(argc, argv, dede::sqlite_migrator()); }
