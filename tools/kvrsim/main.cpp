#include <cstdio>

int main()
{
    std::fprintf(stderr, "kvrsim: not built yet\n");
    return 1;
}
