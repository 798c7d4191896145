/*
 * Hands the command line to listeMain and returns its result as exit status.
 */
#include "cli/liste_main.h"

int main(int argc, char **argv)
{
    return talvino::listeMain(argc, argv);
}
