// zentravo-sim: the simulated site (recorders, cameras and services on loopback addresses).
//
//   zentravo-sim [--site FILE] [--cache DIR]   runs the site; prints "ready" once all listens
//   zentravo-sim --list [--site FILE]          prints the site's devices and cloud accounts

#include "ServiceTable.h"
#include "zsim/Site.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <pthread.h>

std::string demoSiteJson();

namespace {

int usage()
{
    std::cerr << "usage: zentravo-sim [--site FILE] [--cache DIR] [--list]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string sitePath;
    std::string cacheDir;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--site" && i + 1 < argc)
            sitePath = argv[++i];
        else if (arg == "--cache" && i + 1 < argc)
            cacheDir = argv[++i];
        else if (arg == "--list")
            list = true;
        else
            return usage();
    }

    zsim::SiteConfig config;
    try {
        config = sitePath.empty() ? zsim::SiteConfig::fromJson(nlohmann::json::parse(demoSiteJson()))
                                  : zsim::SiteConfig::fromFile(sitePath);
    } catch (const std::exception& error) {
        std::cerr << "zentravo-sim: " << error.what() << "\n";
        return 1;
    }
    if (list) {
        for (const auto& line : zsim::listLines(config))
            std::cout << line << "\n";
        return 0;
    }

    // Signals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    zsim::SiteOptions options;
    options.cacheDir = cacheDir;
    options.services = siteServices();
    zsim::Site site(config, options);
    try {
        site.start();
    } catch (const std::exception& error) {
        std::cerr << "zentravo-sim: " << error.what() << "\n";
        return 1;
    }
    for (const auto& endpoint : site.endpoints())
        std::cerr << "zentravo-sim: " << endpoint.name << " on " << endpoint.address << ":" << endpoint.port
                  << "\n";
    std::cout << "ready" << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "zentravo-sim: stopping (" << strsignal(received) << ")\n";
    site.stop();
    return 0;
}
