// A program that uses nothing: linked without --as-needed, it needs every
// shared library its libraries name.
int main()
{
    return 0;
}
