// Linked with the whole engine core and nothing else of ours: its building is the check.
int main()
{
    return 0;
}
