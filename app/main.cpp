// parking: the game's executable.
#include "app/game_main.h"

int main(int argc, char** argv) { return app::run(argc, argv); }
