// Placeholder until the front end lands.
#include <cstdio>
#include <cstdlib>

int main() {
  std::fputs("snrl: not built yet\n", stderr);
  std::exit(1);
}
