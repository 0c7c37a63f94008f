// vantor-model-reader: reads one model file with Assimp for LoadModel, in a
// process of its own, and sends it back on file descriptor 3. Not for use by
// hand: LoadModel starts it with the file and the limits it may use.
#include "scene/ModelInternal.h"

int main(int argc, char** argv) { return refhost::ModelReaderMain(argc, argv, &refhost::ReadWithAssimp); }
