// Program entry: builds the game object and runs it.
int main() { return 0; }
