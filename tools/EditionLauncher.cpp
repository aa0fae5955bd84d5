// A tool is built once per edition (a program links one edition) as <tool>_<edition> beside this
// launcher, which takes "--edition NAME" (the first edition when absent) and runs that build with
// the other arguments.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    std::string ownFolder()
    {
        char path[PATH_MAX] {};
        const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
        if (length <= 0)
            return ".";

        const std::string self (path, (size_t) length);
        const auto slash = self.rfind ('/');
        return slash == std::string::npos ? "." : self.substr (0, slash);
    }

    bool isEdition (const std::string& name)
    {
        const std::string editions = " " TORVO_EDITIONS " ";
        return ! name.empty() && name.find (' ') == std::string::npos
            && editions.find (" " + name + " ") != std::string::npos;
    }
}

int main (int argc, char** argv)
{
    std::string edition = TORVO_DEFAULT_EDITION;
    std::vector<std::string> arguments;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--edition") == 0)
        {
            if (i + 1 >= argc)
            {
                std::cerr << TORVO_TOOL_NAME ": --edition needs a name (" TORVO_EDITIONS ")\n";
                return 2;
            }
            edition = argv[++i];
        }
        else
        {
            arguments.emplace_back (argv[i]);
        }
    }

    // Only a known name ever becomes part of the path that runs.
    if (! isEdition (edition))
    {
        std::cerr << TORVO_TOOL_NAME ": unknown edition \"" << edition << "\" (" TORVO_EDITIONS ")\n";
        return 2;
    }

    const auto program = ownFolder() + "/" TORVO_TOOL_NAME "_" + edition;
    std::vector<char*> programArguments { const_cast<char*> (program.c_str()) };
    for (auto& argument : arguments)
        programArguments.push_back (argument.data());
    programArguments.push_back (nullptr);

    execv (program.c_str(), programArguments.data());
    std::cerr << TORVO_TOOL_NAME ": cannot run " << program << ": " << std::strerror (errno) << "\n";
    return 127;
}
