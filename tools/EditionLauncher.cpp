// A tool is built once per edition (a program links one edition) as <tool>_<edition> beside this
// launcher, which takes "--edition NAME" (the first edition when absent) and runs that build with
// the other arguments. The launcher of every tool is this one program under the tool's name.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // This program's own path, empty when it cannot be read.
    std::string ownPath()
    {
        char path[PATH_MAX] {};
        const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
        return length > 0 ? std::string (path, (size_t) length) : std::string();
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
    const auto self = ownPath();
    const auto slash = self.rfind ('/');

    if (slash == std::string::npos || slash + 1 == self.size())
    {
        std::cerr << "cannot find this program's own path\n";
        return 127;
    }

    const auto folder = self.substr (0, slash);
    const auto tool = self.substr (slash + 1);
    std::string edition = TORVO_DEFAULT_EDITION;
    std::vector<std::string> arguments;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--edition") == 0)
        {
            if (i + 1 >= argc)
            {
                std::cerr << tool << ": --edition needs a name (" TORVO_EDITIONS ")\n";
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
        std::cerr << tool << ": unknown edition \"" << edition << "\" (" TORVO_EDITIONS ")\n";
        return 2;
    }

    const auto program = folder + "/" + tool + "_" + edition;
    std::vector<char*> programArguments { const_cast<char*> (program.c_str()) };
    for (auto& argument : arguments)
        programArguments.push_back (argument.data());
    programArguments.push_back (nullptr);

    execv (program.c_str(), programArguments.data());
    std::cerr << tool << ": cannot run " << program << ": " << std::strerror (errno) << "\n";
    return 127;
}
