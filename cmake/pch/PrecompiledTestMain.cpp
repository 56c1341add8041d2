// The one source of the program that holds the tests' precompiled headers.
int main()
{
    return 0;
}
