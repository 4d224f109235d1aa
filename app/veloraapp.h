// The application object: start-up, the frames, shutdown.
#pragma once

class CVeloraApp
{
public:
    static int Run(int argc, char** argv);
};
