# The files of the save folder and the game folder (system.dat, access.dat,
# config.dat, archive.dat, INI files and System.ini) and the Shift-JIS and
# path helpers, against the platform double.
foreach(t system_dat access_dat config_dat archive_dat ini sjis_path)
  kuv_add_fuzzer(${t}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}_fuzz.cpp LIBS gamemain fuzz_fake_kuv)
endforeach()
