// SDL and Mesa keep a little memory until the process ends; the leak check
// would report it for every GL test.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
