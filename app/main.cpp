/*
 * Hands the command line to the application and returns its exit code.
 */
#include "app/veloraapp.h"

int main(int argc, char** argv)
{
    return CVeloraApp::Run(argc, argv);
}
