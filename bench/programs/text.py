# 1,000,000 texts built by concatenation and str, measured with len.
n = 0
for i in range(1, 1000001):
    t = "item " + str(i)
    n = n + len(t)
print(n)
