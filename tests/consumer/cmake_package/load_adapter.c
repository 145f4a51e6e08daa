/* The installed adapter, where its imported target says it is, loads as a
 * simulator loads it and offers its entry point. */
#include <dlfcn.h>
#include <stdio.h>

int main(void) {
  void *library = dlopen(OSTREL_DISCON_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  if (!dlsym(library, "DISCON")) {
    fprintf(stderr, "%s: no DISCON\n", OSTREL_DISCON_PATH);
    return 1;
  }
  dlclose(library);
  printf("%s: DISCON found\n", OSTREL_DISCON_PATH);
  return 0;
}
