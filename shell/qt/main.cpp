#include "shell/qt/Application.h"

int main(int argc, char** argv) { return vq::runVelquor(argc, argv); }
